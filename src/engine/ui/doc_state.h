// The design's state as the front end's document, frame and option pages
// show and set it: whether it is modified, the file it was read from or
// saved to, the project folder, and whether the shape editor has the view.
// The front end reads and sets these here, not in the stores' globals.
#pragma once

#include <string>

// Whether the design changed since it was read or saved.
bool design_is_modified();
// Marks the design modified or saved (the document's own marking; the
// engine marks it through its edit record).
void design_modified_set(bool modified);
// The design file (empty while the design is unnamed).
const std::string& design_file_path();
void design_file_path_clear();
// The folder where designs and reports live.
void project_folder_set(const std::string& folder);
// Whether the shape editor has the view.
bool shape_editor_active();
