// Report and log files of the checks and imports, and the elapsed-time field
// of the status line shown while a long check runs.
#pragma once

#include <cstdint>
#include <cstdio>

// Opens a report or log file for writing ("w") or appending ("a"). The text
// goes to a temporary file beside the path and replaces the old file when it
// is closed without a write error. The title is not written. Null when the
// file cannot be created.
FILE* report_file_open(const char* path, const char* mode, const char* title);
// Writes "\n\n\n" and the footer when one is given and not empty, clears the
// status line and closes the file. On a write error the old file is kept; a
// write error, or less than 256 KB free on the disk of the path, shows
// ERR_FILE_ERROR in a message box. Returns 0 when the file was written, -1
// when it was not.
int report_file_close(FILE* stream, const char* path, const char* footer = nullptr);
// The same under its other name.
int report_file_end(FILE* stream, const char* path, const char* closing);

// The report of a check, beside the design file: the design's path with the
// extension of its file name replaced by `extension` (".con", ".unc",
// ".err"). Without a design path ERR_DESIGN_UNNAMED is shown; when the file
// cannot be created MSG_CANNOT_OPEN_FILE (title, path) goes to the status
// line. Null in both cases. The title is not written into the file.
FILE* report_open(const char* extension, const char* title);
// Closes the report opened last (report_file_close with its path). Reports
// are plain text files: nothing is written after the last line.
int report_close(FILE* stream);
// The path of the last report opened successfully ("" before the first).
const char* report_path();

// Starts the elapsed time at 0 and writes the label (MSG_PROGRESS_TIME) at the given
// column of status row 0 (-1: right-aligned, ending 8 columns before the
// row's end). Returns the column of the time value (one after the label).
int elapsed_start(int column);
// Writes the elapsed time as "%2d:%02d:%02d" at the value column; copies the
// drawing to the window when the seconds changed since the last call.
void elapsed_show();
// The whole seconds elapsed since elapsed_start; ends the timing.
int32_t elapsed_stop();

// Back to the state at program start (tests call it between cases).
// Open reports dropped (their old files stay), no elapsed-time display.
void report_reset();
