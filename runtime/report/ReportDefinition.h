#pragma once
struct Placeholder;
namespace rt { struct ReportDefinition {}; }
