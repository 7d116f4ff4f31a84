// The post-processor's drill output: an Excellon drill file from the plot
// data (zb_print.h). One tool per distinct drill diameter, in ascending
// diameter; the holes of each tool in ascending x, then y. Inches with four
// decimals and explicit decimal points (design units are 1/1200 inch,
// rounded half away from zero).
#pragma once

#include <string>

class QWidget;
struct ipf_data;

// The Excellon text (LF line ends).
std::string excellon_text(const ipf_data& data);
// A design-unit length in inches with four decimals ("-0.0250").
std::string excellon_inch(int64_t units);

// The post-processor's Drill: reads the IPF, asks for the drill file in a
// save dialog (beside the design, "<design>.drl") and writes it through a
// temporary file renamed over the old one. 1 when written.
int drill_default(const char* ipf_path, QWidget* parent);
