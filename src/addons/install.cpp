/*
 * Takes a registry id through lookup, download, unpacking, checks, folder swap and record store,
 * stopping at the first failure. Downloading and checking run without the install lock, so several
 * installations can overlap there. The swap and the store happen together under install_mutex,
 * with list_mutex taken inside it, and that order has to be kept. After a swap the staging path
 * holds the earlier package, if there was one: it goes back when the record cannot be saved, and
 * is otherwise deleted by the staging claim.
 */
#include "addons/install.h"

#include <mutex>
#include <set>

#include "addons/extract.h"
#include "addons/manifest.h"
#include "addons/package_fs.h"
#include "addons/registry.h"
#include "core/paths.h"
#include "store/settings_store.h"

namespace wm::addons {

namespace fs = std::filesystem;

namespace {

template <class T>
shell::Result<T> fail(std::string text) {
  return shell::Result<T>::failure(std::move(text));
}

// Empty unless a test sets it, and then pause does nothing.
std::function<void(const char*)>& pause_hook() {
  static std::function<void(const char*)> hook;
  return hook;
}

void pause(const char* moment) {
  if (auto& hook = pause_hook()) hook(moment);
}

// One swap at a time, so two installations of one add-on each leave a whole package.
std::mutex& install_mutex() {
  static std::mutex m;
  return m;
}

// Staging folders of installations still running; the clean-up of stale ones skips them.
std::mutex& staging_mutex() {
  static std::mutex m;
  return m;
}
// Paths are compared as spelled, so they must be built from the same add-ons folder path that the
// clean-up iterates over.
std::set<fs::path>& active_staging() {
  static std::set<fs::path> s;
  return s;
}

// Owns a staging folder for the length of one installation: lists it as active, and deletes
// whatever is at that path at the end.
class StagingClaim {
 public:
  explicit StagingClaim(fs::path p) : path_(std::move(p)) {
    std::lock_guard lock(staging_mutex());
    active_staging().insert(path_);
  }
  // The path stays listed until the deletion is over, so a clean-up running in parallel leaves
  // this tree alone. Errors are dropped; a leftover is no longer listed and falls to a later
  // clean-up.
  ~StagingClaim() {
    std::error_code ec;
    fs::remove_all(path_, ec);
    std::lock_guard lock(staging_mutex());
    active_staging().erase(path_);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Names are gathered under the lock and deleted after it is released, so a large tree does not
// hold up other claims and the folder does not change under the iterator.
void remove_stale_staging(const fs::path& dir) {
  std::error_code ec;
  std::vector<fs::path> stale;
  {
    std::lock_guard lock(staging_mutex());
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
      if (path_to_utf8(it->path().filename()).starts_with(kStagingPrefix) &&
          !active_staging().contains(it->path()))
        stale.push_back(it->path());
  }
  for (const auto& p : stale) fs::remove_all(p, ec);
}

}  // namespace

void set_install_pause_for_testing(std::function<void(const char*)> hook) { pause_hook() = std::move(hook); }

shell::Result<std::string> http_get_bytes(const AddonNet& net, const std::string& url) {
  net::Request request = addon_request(net, url);
  request.user_agent = net.user_agent;
  request.timeout = net.package_timeout;
  request.max_body = net.package_max;
  request.follow_redirects = true;
  auto result = net::perform(request);
  if (auto* error = std::get_if<net::Error>(&result)) {
    // Only the size limit gets a text of its own; other transport errors pass on their message.
    if (error->kind == net::ErrorKind::TooLarge) return fail<std::string>("Package download too large");
    return fail<std::string>(error->message);
  }
  auto& response = std::get<net::Response>(result);
  if (!response.ok()) return fail<std::string>("HTTP " + net::status_text(response.status) + " for " + url);
  return shell::Result<std::string>::success(std::move(response.body));
}

shell::Result<AddonRecord> install_from_registry(shell::App& app, const AddonNet& net,
                                                 const std::string& id) {
  auto registry = resolve_registry_addons(net, std::nullopt);
  if (!registry.ok()) return fail<AddonRecord>(registry.error);
  // Points into the registry list, which therefore has to outlive the last use of entry, the trust
  // value handed to check_package.
  const RegistryAddon* entry = nullptr;
  for (const auto& a : *registry.value)
    if (a.id == id) {
      entry = &a;
      break;
    }
  if (!entry) return fail<AddonRecord>("Addon " + id + " not found in registry");
  if (!entry->compatible)
    return fail<AddonRecord>("Addon " + id + " is not compatible with this app version");
  auto repo = parse_github_owner_repo(net, entry->repoUrl);
  if (!repo) return fail<AddonRecord>("Addon " + id + " has no installable GitHub repoUrl");
  const auto& [owner, name] = *repo;
  // Leading "v"s are dropped so that both tag styles can be built from one form: "v1.2.0" becomes
  // "1.2.0", and the tags tried are "v1.2.0", then "1.2.0".
  std::string version = entry->latestVersion;
  while (version.starts_with('v')) version.erase(0, 1);

  std::optional<std::string> package;
  std::string last_failure;
  for (const std::string& tag : {"v" + version, version}) {
    const std::string url = net.github_base + "/" + owner + "/" + name + "/releases/download/" +
                            encode_segment(tag) + "/" + kPackageAsset;
    auto bytes = http_get_bytes(net, url);
    if (bytes.ok()) {
      package = std::move(bytes.value);
      break;
    }
    // Any failure, not just a missing file, moves on to the next tag, and the final message
    // carries the error of the last one tried.
    last_failure = bytes.error;
  }
  if (!package)
    return fail<AddonRecord>(std::string("Failed to download ") + kPackageAsset + " for " + owner + "/" +
                             name + "@" + version + ": " + last_failure);

  auto dir = addons_dir(app);
  if (!dir.ok()) return fail<AddonRecord>(dir.error);
  auto folder = sanitize_id(id);
  if (!folder.ok()) return fail<AddonRecord>(folder.error);
  const fs::path target = *dir.value / *folder.value;
  // The folder name must add exactly one level: "a/b" would give a parent of "<add-ons>/a" and is
  // refused.
  if (target.parent_path() != *dir.value)
    return fail<AddonRecord>("Refusing to install addon with unsafe id: " + id);

  // Everything up to the swap happens in a staging folder: a failure there leaves the
  // installed add-on as it was.
  remove_stale_staging(*dir.value);
  std::string error;
  auto staging_path = make_staging_folder(*dir.value, error);
  if (!staging_path) return fail<AddonRecord>(error);
  // From here on each return deletes the staging folder.
  StagingClaim staging(*staging_path);
  if (auto failed = extract_zip(*package, staging.path())) return fail<AddonRecord>(*failed);
  package.reset();
  pause("unpacked");
  std::error_code ec;
  // symlink_status looks at the name itself, so a link in the manifest's place is refused even if
  // it leads to a regular file.
  if (!fs::is_regular_file(fs::symlink_status(staging.path() / "plugin.manifest.json", ec)))
    return fail<AddonRecord>("Downloaded package is missing plugin.manifest.json at its root");
  // The trust level comes from the registry entry, not from the package.
  auto checked = check_package(staging.path() / "plugin.manifest.json", "registry", entry->trust);
  if (!checked.ok()) return fail<AddonRecord>(checked.error);
  // Another id would overwrite that add-on's record and trust with this package.
  if (checked.value->manifest.id != id)
    return fail<AddonRecord>("Downloaded package id " + checked.value->manifest.id + " does not match " + id);

  // A placeholder, overwritten under the list lock and read after that lock is released.
  shell::Result<AddonRecord> stored = fail<AddonRecord>("");
  {
    // Held over the swap, the store and the undo, so no other installation can come between the
    // files and their record.
    std::lock_guard install(install_mutex());
    pause("swapping");
    if (auto failed = swap_into_place(staging.path(), target)) return fail<AddonRecord>(*failed);
    {
      std::lock_guard list(list_mutex());
      // Read under the same lock as the store, so the undo puts back exactly this text, or removes
      // the key if there was none.
      const auto previous = read_setting(app, kAddonsStateKey);
      stored = store_checked_record(app, *checked.value);
      // A failed save still leaves the new list in the store's memory; the earlier files come
      // back below, so the earlier list does too.
      if (!stored.ok()) {
        if (previous) {
          (void)settings_store(app).write(app, kAddonsStateKey, *previous);
        } else {
          (void)settings_store(app).remove(app, kAddonsStateKey);
        }
      }
    }
    if (!stored.ok()) {
      // The list still names the earlier package: put its files back with it.
      if (fs::exists(fs::symlink_status(staging.path(), ec))) {
        // Something at the staging path is the earlier tree, so a second swap reverses the first.
        swap_into_place(staging.path(), target);
      } else {
        // With no earlier tree the first swap was a plain rename that left the staging path empty.
        // The new tree moves back there and the claim deletes it.
        fs::rename(target, staging.path(), ec);
      }
      return stored;
    }
  }
  // The old tree, now in the staging folder, goes with the claim, outside every lock.
  return stored;
}

}  // namespace wm::addons
