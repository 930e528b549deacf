/*
 * Defines the one settings object that the header declares extern.
 */
#include "app/GlobalConfig.h"

TAmbientConfig Config;
