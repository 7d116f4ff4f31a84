/*
 * Keeps collections of design objects as singly linked lists whose nodes come from a fixed-size
 * record pool. obj_list_init must run before a node is made, and obj_list_exit takes the node
 * memory with it, so lists still held then must not be walked. Pushing, removing and freeing
 * handle nodes only; the objects behind them are not touched.
 */
#include "engine/db/objlist.h"

#include "libs/pelib/blk.h"

blk_pool* obj_node_pool = nullptr;
blk_pool* cmp_obj_pool = nullptr;
blk_pool* copy_name_pool = nullptr;

void obj_list_init() {
  if (!obj_node_pool) obj_node_pool = blk_create(sizeof(obj_node), OBJ_NODES_PER_BLOCK);
  if (!cmp_obj_pool) cmp_obj_pool = blk_create(sizeof(cmp_obj), CMP_OBJS_PER_BLOCK);
  if (!copy_name_pool) copy_name_pool = blk_create(COPY_NAME_REC_SIZE, COPY_NAMES_PER_BLOCK);
}

void obj_list_exit() {
  blk_destroy(obj_node_pool);
  blk_destroy(cmp_obj_pool);
  blk_destroy(copy_name_pool);
  // Null again, so that a later obj_list_init creates fresh pools.
  obj_node_pool = nullptr;
  cmp_obj_pool = nullptr;
  copy_name_pool = nullptr;
}

obj_node* obj_node_make(void* object, uint16_t cls) {
  auto* n = static_cast<obj_node*>(blkget(obj_node_pool));
  n->next = nullptr;
  n->object = object;
  n->cls = cls;
  return n;
}

void obj_node_free(obj_node* node) {
  if (node) blk_free(obj_node_pool, node);
}

void obj_list_link(obj_list* list, obj_node* node) {
  if (!list || !node) return;
  node->next = *list;
  *list = node;
}

obj_node* obj_list_push(obj_list* list, void* object, uint16_t cls) {
  obj_node* n = obj_node_make(object, cls);
  obj_list_link(list, n);
  return n;
}

void obj_list_remove(obj_list* list, obj_node* node) {
  if (!list || !node) return;
  // link is the address of the pointer that leads to the node, so the first node is unlinked like
  // any other.
  for (obj_node** link = list; *link; link = &(*link)->next) {
    if (*link == node) {
      *link = node->next;
      obj_node_free(node);
      return;
    }
  }
}

obj_node* obj_list_walk(obj_list list, uint16_t mask, obj_walk_fn fn, void* context) {
  if (!fn) return nullptr;
  obj_node* n = list;
  while (n) {
    obj_node* next = n->next;
    // A node with cls NO_OBJ (0) matches no mask, not even OBJ_CLASS_ALL.
    if ((n->cls & mask) && fn(n, context) == obj_walk::stop) return n;
    n = next;
  }
  return nullptr;
}

obj_node* obj_list_walk_all(obj_list list, obj_walk_fn fn, void* context) {
  return obj_list_walk(list, OBJ_CLASS_ALL, fn, context);
}

void obj_list_free(obj_list* list) {
  if (!list) return;
  obj_node* n = *list;
  while (n) {
    obj_node* next = n->next;
    obj_node_free(n);
    n = next;
  }
  *list = nullptr;
}

void obj_list_reset() { obj_list_exit(); }
