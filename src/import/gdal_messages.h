// GDAL messages: while an object of this kind lives, the messages of the GDAL library
// (errors, warnings, debug output) go to it instead of standard error, so that every
// message the importer prints is its own one-line form. Keeps the last one for the
// importer to quote; hands nothing on by itself.
#pragma once

#include <string>

namespace outline_extrude::import {

class GdalMessages {
 public:
  GdalMessages();   // takes GDAL's messages on this thread
  ~GdalMessages();  // gives them back to the handler before
  GdalMessages(const GdalMessages&) = delete;
  GdalMessages& operator=(const GdalMessages&) = delete;

  // The last message since the last call, or `fallback` when there was none; forgets it.
  std::string TakeLast(const std::string& fallback = "");

  // Forgets the last message.
  void Clear() { last_.clear(); }

  // Called by the library's handler.
  void Receive(const char* message) { last_ = message ? message : ""; }

 private:
  std::string last_;
};

}  // namespace outline_extrude::import
