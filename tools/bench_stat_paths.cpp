// bench_stat_paths FILE: the plain cost of testing paths. Reads host paths,
// one a line, then times one stat(2) on each and prints the seconds taken and
// how many exist: "stat: 0.123456 s, 100000 paths, 50000 present".
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_stat_paths FILE\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::vector<std::string> paths;
  for (std::string line; std::getline(in, line);) paths.push_back(line);
  const auto started = std::chrono::steady_clock::now();
  long present = 0;
  struct stat status;
  for (const std::string& path : paths) present += ::stat(path.c_str(), &status) == 0;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("stat: %.6f s, %zu paths, %ld present\n", seconds, paths.size(), present);
  return 0;
}
