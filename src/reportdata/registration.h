#pragma once

namespace quandor {

// Makes the report data components known at program start: their classes in the report
// class registry (so report files load them), their palette categories and entries with
// German captions (the second database kind's under its own), and the script classes with
// the query's ExecSQL. Registering again changes nothing.
void RegisterReportDataComponents();

} // namespace quandor
