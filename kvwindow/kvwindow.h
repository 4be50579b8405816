// KVWINDOW as a library: the whole program, which main.cpp starts.
#pragma once

int kvwindow_main(int argc, char** argv);
