// KVFLOAT as a library: the whole program, which main.cpp starts.
#pragma once

int kvfloat_main(int argc, char** argv);
