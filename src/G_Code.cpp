#include "G_Code.h"
