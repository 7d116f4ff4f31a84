// Technology files (".tec"): pad shapes per layer group, drill sizes and trace
// sizes in the record forms of the design file's technology records, with a
// version record of their own. The readers load one part of a file into the
// design's tables; the menu commands ask for the file.
//
// Every number is range-checked. A record with a bad field is abandoned as a
// whole (the table row keeps its old values) and reported with the file
// name, its line and its letter, and the reading ends there: a file of
// something else is not read to its end. A version that is not accepted
// ends the reading (ERR_DESIGN_VERSION). A missing file shows
// ERR_FILE_NOT_FOUND and leaves the tables alone. A long read polls the
// user break (ERR_READ_STOPPED). The menu commands run on an edit record
// (engine/edit/edit_cmds.h) that is rolled back when a read ended early.
//
// The files the settings name (read by tech_defaults at start-up and for
// every new design) show no box: the first problem of each file goes to the
// debug log and, once the design is made (tech_file_report), to the status
// line, once per run (ERR_TECH_FILE_NOT_READ).
#pragma once

#include <string>

struct scan_rec;

// Reads the pad shapes of one layer group (0 inner, 1 top, 2 bottom): "*P "
// records for any group, "*P0".."*P2" records for their own group.
void tech_read_pads(const char* path, int group);
// Reads the drill part ('D': "*C" tolerance and "*D" drill records) or the
// trace part ('T': "*T" records). Other parts read nothing.
void tech_read_part(const char* path, int part);

// Menu commands. tech_load_all reads every part of one file; tech_load_part
// one part (0, 1, 2, 'D' or 'T'; anything else does nothing). Both then
// recompute the largest used sizes. Cancelling the file choice changes
// nothing. Each returns 1.
int tech_load_all();
int tech_load_part(int part);
int tech_load_pad_inner();
int tech_load_pad_top();
int tech_load_pad_bottom();
int tech_load_drill();
int tech_load_trace();

// The file last chosen in these commands and its folder.
extern std::string tech_last_path;
extern std::string tech_last_folder;

// Bad records met by the last read (for tests and the fuzz target).
extern int tech_bad_records;
// 1 when a read since the last menu command's start did not read its file
// to the end (not opened, a bad record, stopped): the command is undone.
extern int tech_read_refused;

// Registers the readers with the technology tables (tech_defaults reads the
// configured files through them).
void tech_file_register();
// Shows the problems of the configured files that were met since the last
// call and not shown yet, on the status line (a new design's last step,
// after the status line has been cleared).
void tech_file_report();
void tech_file_reset();
