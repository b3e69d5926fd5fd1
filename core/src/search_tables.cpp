/*
 * Hands each thread its own lazily built Workspace.
 */
#include "search_tables.h"

Workspace& workspace() {
  // Contents persist between calls until the thread exits.
  static thread_local Workspace space;
  return space;
}
