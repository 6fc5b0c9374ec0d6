// Caught errors: keeps the error and warning messages of one VTK reader or writer, and
// of the executive that runs it, off standard error (the library prints several lines
// for each), so that the command says what failed in its own one line. Remembers only
// that a message came; keeps no text.
#pragma once

#include <vtkNew.h>

class vtkAlgorithm;
class vtkCallbackCommand;
class vtkObject;

namespace outline_extrude::sheet {

class CaughtErrors {
 public:
  // Catches the messages of `algorithm` (not null, and outliving this) and of its
  // executive from now on.
  explicit CaughtErrors(vtkAlgorithm* algorithm);
  // Stops catching: later messages are printed again.
  ~CaughtErrors();
  CaughtErrors(const CaughtErrors&) = delete;
  CaughtErrors& operator=(const CaughtErrors&) = delete;

  // True once the algorithm or its executive has reported an error or a warning.
  bool Any() const { return any_; }

 private:
  static void Catch(vtkObject* caller, unsigned long event, void* self, void* message);

  vtkNew<vtkCallbackCommand> command_;
  vtkObject* observed_[2];
  unsigned long tags_[2][2];  // per observed object: its error and its warning observer
  bool any_ = false;
};

}  // namespace outline_extrude::sheet
