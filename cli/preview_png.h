// Writes a bitmap of system palette indices as a palette PNG, so that a user sees what
// the device will show: the 248 system colours, and index 255 fully transparent.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zad::cli {

// indices holds width × height entries, row by row from the top. The same indices
// always give the same bytes. On failure no file is left behind.
bool WritePreviewPng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& indices,
                     std::string& error);
// The same PNG into an open stream (standard output), which stays open.
bool WritePreviewPng(std::FILE* file, uint32_t width, uint32_t height, const std::vector<uint8_t>& indices,
                     std::string& error);

}  // namespace zad::cli
