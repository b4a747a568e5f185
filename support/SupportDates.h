// Date serials (days since 30 December 1899, the time of day as the fraction) of the date and
// time pickers of the support-file windows.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstdint>

namespace corvane {

int32_t SerialOfDate(const QDate& date);
QDate DateOfSerial(int32_t day);

// Seconds since midnight of a time of day.
int32_t SecondsOfTime(const QTime& time);

// A picker's date and time (kept as a plain local value, no time zone) and back; the seconds
// of a serial are rounded to the whole second.
double SerialOfDateTime(const QDateTime& value);
QDateTime DateTimeOfSerial(double serial);

}  // namespace corvane
