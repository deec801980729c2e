#pragma once
#include "tolvane/Json.h"

#include <QStringList>

#include <functional>
#include <map>
#include <string>

// An area answers with a JSON value for its arguments, or throws std::exception with a message.
struct InspectArea {
    std::string summary;
    std::function<tolvane::Json(const QStringList& args)> run;
};

using InspectRegistry = std::map<std::string, InspectArea>;

void registerInspectAreas(InspectRegistry& r);
