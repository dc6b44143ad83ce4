// make_icon OUT.ico: writes the program's icon file (app/resources/quorvane.ico
// is its output, kept in the sources so that cross builds need no host tool).
#include <fstream>
#include <iostream>

#include "app/Pictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_icon OUT.ico\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << qv::ProgramIconFile();
  out.close();
  if (!out) {
    std::cerr << "make_icon: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
