#include "ruletable.h"
