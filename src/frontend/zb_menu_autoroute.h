// Tools/Autoroute: the router's option sheet, the internal router's route
// commands, the exchange with an external autorouter through its converter
// program, and the two schematic exchange commands.
#pragma once

#include <string>

class QWidget;

// A route command: the router's mode entered, the entry run, the mode ended
// (the finish callback), a beep. Returns 1.
int zb_route_command(int (*entry)());

// Route Net: the "Route net" dialog with its pick loop; after OK the marked
// nets are routed. No routing mark is left behind: after a run every mark is
// cleared, and a command that ends without a run gives every net back the
// mark it had before. 1 when the nets were routed. No layer with a routing
// direction: the error at once, no dialog.
int zb_route_net_command(QWidget* parent);

// The converter program in a folder: the first executable of "zbgxr" and
// "ZBGXR.EXE"; "" when neither is there.
std::string zb_converter_find(const std::string& folder);

// To autorouter: the converter started on the design file with "-W",
// without waiting. 1 when it started.
int zb_to_autorouter();

// From autorouter: the converter started with "-R", then a wait (a progress
// dialog whose Cancel ends it) until it has written the design file back;
// the design is then opened again from it. 1 when the design was reopened.
int zb_from_autorouter(QWidget* parent);

// The schematic exchange buttons: error 49 while the design has no file
// name, else nothing.
void zb_schematic_exchange();

// How often the wait of From autorouter looks at the design file (ms).
constexpr int kAutorouterPollMs = 250;
