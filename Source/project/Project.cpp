#include "project/Project.h"

Project::Project() = default;
Project::~Project() = default;
