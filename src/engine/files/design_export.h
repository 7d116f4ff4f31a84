// Writing parts of the design for other tools: the placement file and the
// netlist in the forms the importers read (so an export read back into a
// design gives the same positions and nets), and a documentation file, a
// plain-text listing of the board, its components and its nets for people.
//
// Placement: "*VERSION 4 0", then one record per component in the design's
// order, "name,value,shape,x,y,rotation,;" with the position relative to the
// board reference point and the rotation in degrees (negative on the bottom
// side, -360 for the bottom side unturned). A value holding the record's
// delimiters ',' or ';' cannot be written as it stands: those characters are
// written as '.', so "4,7K" becomes "4.7K" (the count is returned).
//
// Documentation: a listing for people, written in UTF-8 (the design's texts
// are Latin-1 in the stores: "100µF" is not left as a lone byte); the
// placement and netlist files keep the bytes the importers read.
//
// Netlist: per net with pins, in net number order, "*NAME" on a line, then
// its pins "COMP-PIN" each followed by a blank, at most ten to a line, in
// the order of the components and their pins.
//
// Every file is written to a temporary file and renamed over the old one;
// a failed write leaves the old file and reports the error.
#pragma once

#include <string>

// The texts, as written (LF line ends). `values_changed`, when given, gets
// the number of values whose ',' or ';' were written as '.'.
std::string placement_file_text(int* values_changed = nullptr);
std::string netlist_file_text();
std::string documentation_text();

// The folder of the design file, else the PCBs folder.
std::string design_folder();
// The file an export offers (and an import of the same kind first looks
// for): the design file's name with the extension `ext` (".tec"), else the
// design's name with it in the PCBs folder.
std::string export_offered_path(const char* ext);

// Kinds of export.
enum class export_kind { placement, netlist, documentation };

// Writes one kind to `path`: true when written; false (the old file kept)
// when it could not be written.
bool design_export_write(export_kind kind, const std::string& path);

// Menu commands: ask for the file in a save dialog (beside the design, the
// design's name with the kind's extension ".plc", ".net" or ".txt"), write
// it and say so in the status line; a write that fails shows an error box
// naming the file. 1 when written, 0 when cancelled or failed.
int placement_export_cmd();
int netlist_export_cmd();
int documentation_export_cmd();
