#include "reach.h"
