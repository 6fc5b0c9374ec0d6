/*
 * Registers one static callback for the error and warning events of an algorithm and its
 * executive, and turns whatever arrives into a single flag.
 */
#include "sheet/caught_errors.h"

#include <vtkAlgorithm.h>
#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkExecutive.h>

namespace outline_extrude::sheet {

CaughtErrors::CaughtErrors(vtkAlgorithm* algorithm)
    : observed_{algorithm, algorithm->GetExecutive()} {
  command_->SetCallback(&CaughtErrors::Catch);
  // Catch is static and gets this pointer back as `self`.
  command_->SetClientData(this);
  // An object with an observer of these events prints nothing of them.
  for (int k = 0; k < 2; ++k) {
    tags_[k][0] = observed_[k]->AddObserver(vtkCommand::ErrorEvent, command_);
    tags_[k][1] = observed_[k]->AddObserver(vtkCommand::WarningEvent, command_);
  }
}

// ReadThumbnail's reader outlives its catcher, so observers left behind would write through a
// dangling pointer.
CaughtErrors::~CaughtErrors() {
  for (int k = 0; k < 2; ++k) {
    observed_[k]->RemoveObserver(tags_[k][0]);
    observed_[k]->RemoveObserver(tags_[k][1]);
  }
}

void CaughtErrors::Catch(vtkObject*, unsigned long, void* self, void*) {
  static_cast<CaughtErrors*>(self)->any_ = true;
}

}  // namespace outline_extrude::sheet
