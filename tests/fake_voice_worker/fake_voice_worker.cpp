// A stand-in for the voice worker that speaks its line protocol and misbehaves on request. The
// text of each request chooses what it does:
// It first writes the text it got into the file at the path, as a worker that fails after
// creating its file would. Then:
//   anything else   answers "OK"
//   "say:<reply>"   answers <reply> and a LF, whatever it is
//   "bytes:ff"      answers bytes that are not UTF-8
//   "endless"       writes a megabyte without a line break and waits to be killed
//   "hang"          never answers
//   "nolf"          answers "OK" without a line break and exits
//   "exit"          exits without answering
//   "closein"       closes its input, answers "OK" and waits to be killed
// Started under a name that ends in "-exits", it exits before reading anything.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

int main(int, char** argv) {
  if (std::string_view(argv[0]).ends_with("-exits")) return 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto tab = line.find('\t');
    const std::string path = line.substr(0, tab);
    const std::string text = tab == std::string::npos ? "" : line.substr(tab + 1);
    std::ofstream(path, std::ios::binary) << text;
    if (text.starts_with("say:")) {
      std::cout << text.substr(4) << '\n' << std::flush;
    } else if (text == "bytes:ff") {
      std::cout << "\xff\xfe" << '\n' << std::flush;
    } else if (text == "endless") {
      std::cout << std::string(1 << 20, 'O') << std::flush;
      for (;;) pause();
    } else if (text == "hang") {
      for (;;) pause();
    } else if (text == "nolf") {
      std::cout << "OK" << std::flush;
      return 0;
    } else if (text == "exit") {
      return 0;
    } else if (text == "closein") {
      ::close(STDIN_FILENO);
      std::cout << "OK\n" << std::flush;
      for (;;) pause();
    } else {
      std::cout << "OK\n" << std::flush;
    }
  }
  return 0;
}
