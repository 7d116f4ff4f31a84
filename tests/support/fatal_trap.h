// Turns the fatal-error end into an exception for the length of a scope, so
// that a test can check the text of a fatal path without ending the process.
#pragma once

#include <stdexcept>
#include <string>

#include "libs/rtl/fatal.h"

namespace zt {

struct FatalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class FatalTrap {
 public:
  FatalTrap() : old_(fatal_handler_set(&FatalTrap::raise)) {}
  ~FatalTrap() { fatal_handler_set(old_); }
  FatalTrap(const FatalTrap&) = delete;
  FatalTrap& operator=(const FatalTrap&) = delete;

 private:
  static void raise(const char* text) { throw FatalError(text ? text : ""); }
  fatal_handler_fn old_;
};

}  // namespace zt
