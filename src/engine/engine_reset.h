// Puts every module of the engine, the host services and the layers below
// them back into its state at program start. Tests call it before each case,
// so that each case passes alone, in any order and in one process.
#pragma once

void engine_reset_all();
