#pragma once

// Converts a model of another format into ".pet"; 0 on success, else 1 with a reason on stderr.
int PetImport(const char* in, const char* out, const char* motionTable);
