/*
 * The entry point runs the application with the product's compiled values and every optional
 * argument left at its default.
 */
#include "lib/app_main.hpp"

int main(int argc, char** argv) { return ume::app_main(argc, argv, ume::product_values()); }
