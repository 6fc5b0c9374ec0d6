/*
 * Routes GDAL's messages to the object whose handler was pushed last, found through the handler's
 * user data; the destructor pops the top handler, so nested objects must end in reverse order.
 */
#include "import/gdal_messages.h"

#include <cpl_error.h>

namespace outline_extrude::import {

namespace {

void ReceiveMessage(CPLErr severity, CPLErrorNum, const char* message) {
  // Debug output is not a message.
  if (severity == CE_Debug) return;
  static_cast<GdalMessages*>(CPLGetErrorHandlerUserData())->Receive(message);
}

}  // namespace

GdalMessages::GdalMessages() { CPLPushErrorHandlerEx(ReceiveMessage, this); }

GdalMessages::~GdalMessages() { CPLPopErrorHandler(); }

std::string GdalMessages::TakeLast(const std::string& fallback) {
  std::string message = last_.empty() ? fallback : last_;
  last_.clear();
  return message;
}

}  // namespace outline_extrude::import
