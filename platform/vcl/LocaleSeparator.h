// The decimal separator of the program's own settings, taken from the desktop's locale.
#pragma once

// Takes FormatSettings.DecimalSeparator from the process's numeric locale (the desktop's, once
// the application has set it): ',' under de_DE. A separator of more than one byte leaves '.'.
void TakeDecimalSeparatorFromLocale();
