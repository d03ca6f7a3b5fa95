/*
 * Defines the four shared texts, empty until the application sets them.
 */
#include "common/AppTexts.h"

String appTitle;
String appNoticeText;
String appBuildDate;
String appVersion;
