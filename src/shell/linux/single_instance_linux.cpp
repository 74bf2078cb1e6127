#include "shell/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "core/crash_log.h"
#include "shell/linux/private_folder.h"

namespace wm::shell {
namespace {

constexpr const char* kLockName = "instance.lock";
constexpr const char* kSocketName = "instance.sock";
constexpr const char* kAnswer = "ok";
// A hand-over carries a folder and a command line; anything longer is not one of ours.
constexpr std::size_t kMaxMessage = 64 * 1024;
// How long the first instance waits for its own main loop to have handled a hand-over.
constexpr std::chrono::milliseconds kServeTimeout{5000};
// How long a peer has to send its whole message: a second launch sends it at once, so a peer
// that dawdles (idle, or a byte now and then) is not one.
constexpr std::chrono::milliseconds kReadDeadline{2000};
// Peers served at once; later ones are turned away until a place is free.
constexpr std::size_t kMaxPeers = 32;

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = o.release();
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

std::optional<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string& s = path.native();
  if (s.size() >= sizeof(addr.sun_path)) return std::nullopt;
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return addr;
}

bool peer_is_this_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::geteuid();
}

void set_timeouts(int fd, std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads until the peer stops writing; none when it sends too much, the read fails, the
// deadline passes or `stop` becomes readable.
std::optional<std::string> read_to_end(int fd, std::chrono::steady_clock::time_point deadline, int stop) {
  std::string out;
  char buffer[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || fds[1].revents) return std::nullopt;
    if (ready == 0) continue;
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
    if (out.size() > kMaxMessage) return std::nullopt;
  }
}

// Connects within the deadline. Non-blocking, because connect() on a Unix socket whose queue
// is full would otherwise wait for as long as the listener likes.
Fd connect_within(const sockaddr_un& address, std::chrono::steady_clock::time_point give_up) {
  for (;;) {
    Fd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!sock) return sock;
    int r = ::connect(sock.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    if (r != 0 && errno == EINPROGRESS) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
      pollfd p{sock.get(), POLLOUT, 0};
      int error = ETIMEDOUT;
      socklen_t len = sizeof(error);
      if (left.count() > 0 && ::poll(&p, 1, static_cast<int>(left.count())) == 1)
        ::getsockopt(sock.get(), SOL_SOCKET, SO_ERROR, &error, &len);
      r = error == 0 ? 0 : -1;
    }
    if (r == 0) {
      ::fcntl(sock.get(), F_SETFL, ::fcntl(sock.get(), F_GETFL) & ~O_NONBLOCK);
      return sock;
    }
    // Refused or missing: the first instance is not listening yet; EAGAIN: its queue is full.
    if (std::chrono::steady_clock::now() >= give_up) return Fd();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = all.find('\0', start);
    args.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!args.empty()) args.erase(args.begin());
  return args;
}

std::string current_folder() {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  return ec ? std::string() : cwd.string();
}

void warn(const std::string& text) { std::fprintf(stderr, "single instance: %s\n", text.c_str()); }

}  // namespace

std::optional<std::filesystem::path> instance_folder_for(std::string_view identifier, const char* runtime_dir,
                                                         const char* cache_home, const char* home) {
  auto usable = [](const char* dir) { return dir && *dir == '/'; };
  if (usable(runtime_dir)) return std::filesystem::path(runtime_dir) / identifier;
  if (usable(cache_home)) return std::filesystem::path(cache_home) / identifier / "instance";
  if (usable(home)) return std::filesystem::path(home) / ".cache" / identifier / "instance";
  return std::nullopt;
}

std::optional<std::string> prepare_private_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  // Parents (such as ~/.cache) get the usual permissions; only the last folder must be private.
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return "cannot create " + folder.string() + ": " + std::strerror(errno);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0)
    return "cannot inspect " + folder.string() + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return folder.string() + " is not a folder";
  if (st.st_uid != ::geteuid()) return folder.string() + " belongs to another user";
  if ((st.st_mode & 077) != 0) return folder.string() + " is open to other users";
  return std::nullopt;
}

// The first instance's side: the lock, the listening socket and the thread that serves it.
struct SingleInstance::Listener {
  Fd lock;
  Fd socket;
  Fd stop_read, stop_write;
  std::filesystem::path socket_path;
  std::thread thread;
  std::atomic<bool> stopping{false};

  ~Listener() {
    stopping = true;
    if (stop_write) {
      const char byte = 0;
      (void)!::write(stop_write.get(), &byte, 1);
    }
    if (thread.joinable()) thread.join();
    if (socket) ::unlink(socket_path.c_str());
  }

  // Each peer is served on a thread of its own with a deadline, so one that connects and
  // dawdles never keeps a real second launch waiting.
  void serve(App& app, const SecondLaunchCallback& callback) {
    struct Peer {
      std::thread thread;
      std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Peer> peers;
    peers.reserve(kMaxPeers);  // so that adding one never throws once its thread runs
    auto reap = [&](bool all) {
      for (auto it = peers.begin(); it != peers.end();) {
        if (all || it->done->load()) {
          it->thread.join();
          it = peers.erase(it);
        } else {
          ++it;
        }
      }
    };
    for (;;) {
      pollfd fds[2] = {{socket.get(), POLLIN, 0}, {stop_read.get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[1].revents) break;
      if (!(fds[0].revents & POLLIN)) continue;
      Fd peer(::accept4(socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!peer) continue;
      reap(false);
      if (peers.size() >= kMaxPeers) continue;  // closed at once; the place frees within the deadline
      auto done = std::make_shared<std::atomic<bool>>(false);
      const int fd = peer.release();
      try {
        peers.push_back({std::thread([this, &app, callback, fd, done] {
                           use_fault_signal_stack();
                           Fd owned(fd);
                           handle(app, callback, owned.get());
                           done->store(true);
                         }),
                         done});
      } catch (const std::exception&) {
        ::close(fd);  // no thread to spare now: this peer is turned away like one over the limit
      }
    }
    reap(true);
  }

  void handle(App& app, const SecondLaunchCallback& callback, int peer) {
    // Only a launch by the same user may bring our window forward.
    if (!peer_is_this_user(peer)) return;
    set_timeouts(peer, kServeTimeout);
    const auto message = read_to_end(peer, std::chrono::steady_clock::now() + kReadDeadline, stop_read.get());
    if (!message) return;

    // Shared with the queued work, which may still run after this listener is gone.
    struct Pending {
      std::mutex mutex;
      std::condition_variable cv;
      bool done = false;
    };
    auto pending = std::make_shared<Pending>();
    auto handover = std::make_shared<Handover>(parse_handover(*message));
    App* app_ptr = &app;
    app.run_on_main([app_ptr, callback, handover, pending] {
      try {
        if (callback) callback(*app_ptr, handover->args, handover->cwd);
      } catch (...) {
      }
      std::lock_guard l(pending->mutex);
      pending->done = true;
      pending->cv.notify_all();
    });
    const auto give_up = std::chrono::steady_clock::now() + kServeTimeout;
    {
      std::unique_lock l(pending->mutex);
      while (!pending->done && !stopping.load() && std::chrono::steady_clock::now() < give_up)
        pending->cv.wait_for(l, std::chrono::milliseconds(50));
      if (!pending->done) return;  // the second launch stops waiting on its own
    }
    send_all(peer, kAnswer);
  }
};

std::optional<std::string> SingleInstance::start(App& app) {
  const auto folder = instance_folder_for(options_.identifier, std::getenv("XDG_RUNTIME_DIR"),
                                          std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
  if (!folder) {
    warn("no private folder for the instance lock; running without it");
    return std::nullopt;
  }
  if (auto problem = prepare_private_folder(*folder)) {
    warn(*problem + "; running without the instance lock");
    return std::nullopt;
  }
  const auto socket_path = *folder / kSocketName;
  const auto address = socket_address(socket_path);
  if (!address) {
    warn("socket path too long; running without the instance lock");
    return std::nullopt;
  }

  // Close-on-exec, so that a child process never inherits the lock and outlives us with it.
  Fd lock(::open((*folder / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock) {
    warn(std::string("cannot open the lock file: ") + std::strerror(errno));
    return std::nullopt;
  }

  int locked;
  do locked = ::flock(lock.get(), LOCK_EX | LOCK_NB);
  while (locked != 0 && errno == EINTR);

  if (locked == 0) {
    auto listener = std::make_shared<Listener>();
    listener->lock = std::move(lock);
    listener->socket_path = socket_path;
    // Whatever socket is there belongs to an instance that has ended: we hold the lock now.
    ::unlink(socket_path.c_str());
    Fd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!sock || ::bind(sock.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0 ||
        ::listen(sock.get(), 64) != 0) {
      warn(std::string("cannot listen for later launches: ") + std::strerror(errno));
      listener_ = std::move(listener);  // keep the lock: we are still the first instance
      return std::nullopt;
    }
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
      warn(std::string("cannot listen for later launches: ") + std::strerror(errno));
      listener_ = std::move(listener);
      return std::nullopt;
    }
    listener->stop_read = Fd(pipe_fds[0]);
    listener->stop_write = Fd(pipe_fds[1]);
    listener->socket = std::move(sock);
    Listener* raw = listener.get();
    App* app_ptr = &app;
    auto callback = options_.on_second_launch;
    listener->thread = std::thread([raw, app_ptr, callback] {
      use_fault_signal_stack();
      raw->serve(*app_ptr, callback);
    });
    listener_ = std::move(listener);
    return std::nullopt;
  }
  if (errno != EWOULDBLOCK) {
    warn(std::string("cannot take the instance lock: ") + std::strerror(errno));
    return std::nullopt;
  }

  // Another instance holds the lock: hand over to it.
  Fd sock = connect_within(*address, std::chrono::steady_clock::now() + options_.connect_timeout);
  if (!sock || !peer_is_this_user(sock.get())) {
    // No first instance to be found: this launch carries on as a normal one.
    return std::nullopt;
  }

  set_timeouts(sock.get(), options_.answer_timeout);
  const auto args = options_.args ? *options_.args : own_arguments();
  if (send_all(sock.get(), handover_message(current_folder(), args))) {
    ::shutdown(sock.get(), SHUT_WR);
    // Waits for the answer, the first instance closing the connection, or the timeout; in
    // every case this launch has done what it can and ends.
    char answer[16];
    ssize_t n;
    do n = ::recv(sock.get(), answer, sizeof(answer), 0);
    while (n < 0 && errno == EINTR);
  }
  sock.reset();
  end_second_launch();
  return std::nullopt;
}

}  // namespace wm::shell
