// Attribute lists: name/value pairs that components carry, kept sorted by
// name (byte order) with unique names. Each node holds one allocation with
// both texts: name length (u8), name, NUL, value length (u8), value, NUL.
//
// A design file writes an attribute as NAME=value; pairs are ended by ';'
// or a line end. So that every list can be written and read back the same,
// att_set refuses a name or a value that holds one of those delimiters (or
// any control character), an empty name and texts longer than 20
// characters (after trimming).
#pragma once

#include <cstdint>

struct blk_pool;

constexpr int ATT_TEXT_MAX = 20;
constexpr int ATT_NODES_PER_BLOCK = 128;

struct att_node {
  att_node* next;
  uint8_t* text;  // the packed name and value; null only for a new node
};

extern blk_pool* att_pool;

// Engine start and exit. Destroying frees every node still held.
void att_pool_create();
void att_pool_destroy();

// Whether a name / value (as given, before trimming) can be stored.
bool att_name_valid(const char* name);
bool att_value_valid(const char* value);

// Replaces the value of the node of that name, or inserts a new node in name
// order. 1, or 0 when the name or value is refused (the list is unchanged).
int att_set(att_node** list, const char* name, const char* value);
// Gives the node both texts, trimmed of surrounding blanks, in one new
// allocation (a null value is stored as empty); the old allocation is freed.
// 1, or 0 when refused (the node keeps its texts).
int att_set_text(att_node* node, const char* name, const char* value);
// The texts of the node (empty for null). Each buffer holds ATT_TEXT_MAX + 1
// bytes; either may be null.
void att_get(const att_node* node, char* name, char* value);
const char* att_name(const att_node* node);
const char* att_value(const att_node* node);
// The node of exactly that name, or null.
att_node* att_find(att_node** list, const char* name);
// Unlinks the node and frees it with its text; nothing when not in the list.
void att_delete(att_node** list, att_node* node);
void att_free_text(att_node* node);
// Frees every node and empties the list.
void att_free_list(att_node** list);
// Byte order of the names (-1, 0, 1).
int att_compare(const att_node* a, const att_node* b);
int att_count(const att_node* list);

// Back to the start state (tests): the pool destroyed.
void att_reset();
