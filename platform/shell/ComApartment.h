#pragma once
// COM (OLE) on the UI thread for the program's lifetime: the shell-link
// object that resolves shortcut targets and the folder chooser need it. The
// program's start creates one before anything else and keeps it until the
// message loop ends; tests that use the Win32 shell create their own.
//
// On systems without COM the shell services are mapped ones that need
// nothing, and the apartment does nothing.

namespace qv {

class ComApartment {
 public:
  // OleInitialize on Windows: a single-threaded apartment with OLE.
  ComApartment();
  // Undoes the initialisation when it succeeded.
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  // false when Windows refused (the thread already runs COM in another
  // apartment model); always true elsewhere.
  bool Initialized() const { return initialized_; }

 private:
  bool initialized_ = false;
};

#ifndef _WIN32
inline ComApartment::ComApartment() : initialized_(true) {}
inline ComApartment::~ComApartment() = default;
#endif

}  // namespace qv
