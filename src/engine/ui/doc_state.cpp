/*
 * Wraps the design globals, turning integer flags into bool and returning the path by reference,
 * so a held reference follows later changes.
 */
#include "engine/ui/doc_state.h"

#include "engine/db/design.h"
#include "engine/db/shape.h"

bool design_is_modified() { return design_modified != 0; }

void design_modified_set(bool modified) { design_modified = modified ? 1 : 0; }

const std::string& design_file_path() { return design_path; }

void design_file_path_clear() { design_path.clear(); }

void project_folder_set(const std::string& folder) { pcbs_folder = folder; }

bool shape_editor_active() { return shape_edit_active != 0; }
