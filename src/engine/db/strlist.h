// Packed string lists: n strings stored back to back, each ended by a NUL.
// Shapes keep their pin names this way, pin i's name being string i.
//
// Lists come from library and design files, so the functions that grow a
// list take the capacity of its buffer and refuse what does not fit.
#pragma once

#include <cstddef>

// The address of string n (0-based; n = 0 gives the list itself).
char* strlist_nth(char* list, int n);
const char* strlist_nth(const char* list, int n);
// The index of the first of the n strings equal to the text (byte by byte),
// or -1 (also for n < 1 and a null text).
int strlist_find(const char* list, const char* text, int n);
// Bytes of the first n strings with their NULs (0 for n < 1).
size_t strlist_size(const char* list, int n);
// Copies the first n strings to destination (overlapping areas allowed): 1,
// or 0 with nothing copied when they need more than capacity bytes.
int strlist_move(char* destination, size_t capacity, const char* list, int n);
// Replaces string i of n with the text, shifting the strings after it to fit
// its length: 1, or 0 with the list unchanged when i is outside 0..n-1 or the
// new list would need more than capacity bytes.
int strlist_replace(char* list, size_t capacity, const char* text, int i, int n);
// Removes string i of n; returns n - 1 (the last string is simply dropped).
// An index outside 0..n-1 changes nothing and returns n.
int strlist_delete(char* list, int i, int n);
