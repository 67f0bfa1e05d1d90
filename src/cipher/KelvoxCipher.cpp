// Implementation in progress.
#include "cipher/KelvoxCipher.h"
