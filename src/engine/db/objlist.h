// Object lists: singly linked lists of traces, pads, components and texts
// that blocks and editing commands collect. A list is the pointer to its
// first node, held by its owner; new nodes go to the front. The nodes come
// from a record pool; the objects they point at stay their owners'.
#pragma once

#include <cstdint>

#include "engine/db/nets.h"

struct blk_pool;
struct cmp_rec;
struct pad_handle;

// Object classes: the change-mask bits of the kinds a list holds.
constexpr uint16_t NO_OBJ = 0;
constexpr uint16_t OBJ_CLASS_TRC = OBJ_TRC;  // a trc_handle
constexpr uint16_t OBJ_CLASS_PAD = OBJ_PAD;  // a pad_handle
constexpr uint16_t OBJ_CLASS_CMP = OBJ_CMP;  // a cmp_obj
constexpr uint16_t OBJ_CLASS_TXT = OBJ_TXT;  // a txt_rec
constexpr uint16_t OBJ_CLASS_ALL = 0xFFFF;

struct obj_node {
  obj_node* next;
  void* object;
  uint16_t cls;
};
using obj_list = obj_node*;

// A component taken into a block: the component and its pin pad handles
// (one per pin of its shape, the array from mem_alloc).
struct cmp_obj {
  cmp_rec* cmp;
  pad_handle** pins;
};

// Record counts per block of the three pools.
constexpr int OBJ_NODES_PER_BLOCK = 85;
constexpr int CMP_OBJS_PER_BLOCK = 128;
constexpr int COPY_NAMES_PER_BLOCK = 19;
// The size of a copy-name counter record of the block code.
constexpr int COPY_NAME_REC_SIZE = 32;

// The pools: object nodes, cmp_obj entries and copy-name counters.
extern blk_pool* obj_node_pool;
extern blk_pool* cmp_obj_pool;
extern blk_pool* copy_name_pool;

// Creates the three pools (each only when it does not exist); destroys them.
void obj_list_init();
void obj_list_exit();

// A node for the object (next null); back to the pool.
obj_node* obj_node_make(void* object, uint16_t cls);
void obj_node_free(obj_node* node);

// Puts the node at the front of the list.
void obj_list_link(obj_list* list, obj_node* node);
// A new node for the object at the front of the list; returns it.
obj_node* obj_list_push(obj_list* list, void* object, uint16_t cls);
// Unlinks the node and frees it (the object stays). A node not in the list
// is left alone.
void obj_list_remove(obj_list* list, obj_node* node);

// What a walk's callback answers: go on with the next node, or stop here.
enum class obj_walk { stop = 0, go_on = 1 };
using obj_walk_fn = obj_walk (*)(obj_node* node, void* context);

// fn(node, context) for each node whose class has a bit in the mask, front to
// back.
// The walk stops at the first node for which fn answers obj_walk::stop and
// returns it; null when it ran through. The next node is read before fn is
// called, so fn may remove (and free) the node it was given.
obj_node* obj_list_walk(obj_list list, uint16_t mask, obj_walk_fn fn, void* context);
// obj_list_walk over every class.
obj_node* obj_list_walk_all(obj_list list, obj_walk_fn fn, void* context);
// Frees every node (not the objects); the list is empty afterwards.
void obj_list_free(obj_list* list);

// Back to the start state (tests): the pools destroyed.
void obj_list_reset();
