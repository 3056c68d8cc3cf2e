#!/usr/bin/python3
"""Prints the calendar that the date arithmetic is checked against, from Python's datetime.

One line per day of 1899-01-01 .. 2101-12-31:
  D <YYYYMMDD> <midnight> <start of the day before> <start of the previous month>
    <end of the next month> <end of the previous year> <start of the month 13 months later>
The end of the next month is "-" when that month is February of 1900 or 2100: the month
lengths give it 29 days (every year divisible by 4), a day the calendar lacks, so the shift
is refused.
then one line per edge time of the day 2004-02-29:
  T <TM text, "-" for empty> <ticks>
Ticks are 100-nanosecond units since 1601-01-01, as a file time holds them.
"""
import calendar
import datetime

EPOCH = datetime.datetime(1601, 1, 1)
TICK = datetime.timedelta(microseconds=1)


def ticks(moment):
    return (moment - EPOCH) // TICK * 10


def month_start(year, month):
    year += (month - 1) // 12
    month = (month - 1) % 12 + 1
    return datetime.datetime(year, month, 1)


def month_end(year, month):
    following = month_start(year, month + 1)
    return following - datetime.timedelta(milliseconds=1)


def next_month_end(year, month):
    start = month_start(year, month + 1)
    if start.month == 2 and start.year % 4 == 0 and not calendar.isleap(start.year):
        return "-"
    return ticks(month_end(year, month + 1))


day = datetime.date(1899, 1, 1)
last = datetime.date(2101, 12, 31)
while day <= last:
    midnight = datetime.datetime(day.year, day.month, day.day)
    print("D", day.strftime("%Y%m%d"), ticks(midnight),
          ticks(midnight - datetime.timedelta(days=1)),
          ticks(month_start(day.year, day.month - 1)),
          next_month_end(day.year, day.month),
          ticks(datetime.datetime(day.year - 1, 12, 31, 23, 59, 59, 999000)),
          ticks(month_start(day.year, day.month + 13)))
    day += datetime.timedelta(days=1)

EDGE_TIMES = [
    ("-", 0, 0, 0, 0),
    ("000000", 0, 0, 0, 0),
    ("235959", 23, 59, 59, 0),
    ("235959.999999", 23, 59, 59, 999000),
    ("12", 0, 0, 0, 0),  # up to four characters: midnight
    ("1230", 0, 0, 0, 0),
    ("123045", 12, 30, 45, 0),
    ("123045.678901", 12, 30, 45, 678000),
    ("12:30:45.678", 12, 30, 45, 678000),
    ("12:30:45.5", 12, 30, 45, 0),  # one or two fraction digits: not converted
    ("123045.05", 12, 30, 45, 0),
    ("12:30", 12, 30, 0, 0),
    ("3", 0, 0, 0, 0),
    ("345678", 0, 0, 0, 0),
]
for text, hour, minute, second, micro in EDGE_TIMES:
    print("T", text, ticks(datetime.datetime(2004, 2, 29, hour, minute, second, micro)))
