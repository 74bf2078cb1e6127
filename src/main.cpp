/*
 * Hands over the command-line arguments first, then starts the program.
 */
#include <string>
#include <vector>

#include "app/startup.h"

int main(int argc, char** argv) {
  wm::set_command_line(std::vector<std::string>(argv, argv + argc));
  wm::run();
}
