#include "VetraNative/App/AppInfo.h"
