#pragma once
// The elevation service of the tests: says whether the program runs elevated
// as the test sets it, and records each restart it is asked for instead of
// starting anything. A restart succeeds unless the test refuses it (the user
// declined the consent prompt).
#include <string>
#include <vector>

#include "platform/elevation/Elevation.h"

namespace qv::test {

class RecordingElevation : public Elevation {
 public:
  bool Elevated() override { return elevated; }
  bool RestartElevated(const std::string& parameters) override {
    restarts.push_back(parameters);
    return restartSucceeds;
  }

  bool elevated = false;
  bool restartSucceeds = true;
  std::vector<std::string> restarts;  // the parameters of each restart asked for
};

}  // namespace qv::test
