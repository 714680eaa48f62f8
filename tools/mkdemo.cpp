// Lays out a demo game folder of synthesised saves:
//   mkdemo FOLDER
#include <cstdio>

#include "demofolder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdemo FOLDER\n");
    return 2;
  }
  qm::build::writeDemoFolder(argv[1]);
  std::printf("demo saves written to %s\n", argv[1]);
  return 0;
}
