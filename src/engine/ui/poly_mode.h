// The copper polygon commands with input: entering an outline, picking a
// polygon, deleting polygons and islands, and vertex editing.
#pragma once

// Interactive outline entry (prompts 555, 556): 1 when a point list of at
// least three points is kept (question 562 first when `ask` is set).
int poly_enter(int ask);
// Picks a copper polygon on the current layer (prompt 569): 1 when picked.
int poly_pick();
// Picks polygons (prompt 575) and deletes each after a question, until
// cancelled.
int poly_delete();
// Deletes the island of the picked polygon's fill under each point (prompt
// 720) until cancelled or the last island would go.
int poly_islands_delete();
inline int poly_delete_islands() { return poly_islands_delete(); }

// Vertex editing of the picked polygon: start (marks on, finish callback
// set) and end (status cleared, outline erased, state reset).
int poly_vertex_edit();
int poly_vertex_edit_end();
// The finish of vertex editing (the finish callback poly_vertex_edit sets):
// marks off; when a vertex changed, the polygon takes the new outline and
// is refilled and drawn again. Returns 0.
int poly_vertex_edit_finish();
// Add (midpoint of a picked edge, dragged), delete (confirmed; at least 3
// vertices stay), move a vertex; each repeats until cancelled.
int poly_vertex_add();
int poly_vertex_delete();
int poly_vertex_move();
