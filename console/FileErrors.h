// The texts the player sees when a file cannot be used, whatever keeps the files.
#pragma once

namespace grulk::fileErrors {

constexpr const char* badFileName = "Bad file name";
constexpr const char* badFileNameOrNumber = "Bad file name or number";
constexpr const char* fileNotFound = "File not found";
constexpr const char* pathNotFound = "Path not found";
constexpr const char* accessError = "Path/File access error";
constexpr const char* permissionDenied = "Permission denied";
constexpr const char* diskFull = "Disk full";
constexpr const char* deviceFault = "Device fault";      // the printer
constexpr const char* deviceTimeout = "Device timeout";  // the printer took nothing

}  // namespace grulk::fileErrors
