// The question whether to set the dial slot's script name, and the list of
// matching file names in the current directory to take it from.
#pragma once

#include <span>

#include "dial_directory.h"

// Runs the dialogue on the dial slot's script field (its room up to the end of
// the entry). Leaves the outcome in the field.
void attach_script(const DirectoryLayout& layout, std::span<unsigned char> field);
