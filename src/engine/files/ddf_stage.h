// The stage texts shown while a design file is read or the design rescaled,
// the error report of a failed read, and the path given to an unnamed design.
#pragma once

// Shows the stage text of a design-file section letter ("PTSCLVNX@0") in the
// status line and the debug log; the same letter twice in a row writes once,
// an unknown letter clears the status line.
void ddf_stage_show(int letter);
// Clears the status line.
void ddf_stage_clear();
// Shows ERR_FILE_ERROR in a message box when the result is not 0.
void ddf_error_report(int result);

// Gives an unnamed design (or one named "temp") a path in the PCBs folder:
// the name of the placement file when one was read, else "temp", with ".ddf"
// when it has no extension. Returns 0, or -1 when the path would not fit a
// file name (the design path is then unchanged).
int design_default_path();

// Back to the state at program start (tests call it between cases).
void ddf_stage_reset();
