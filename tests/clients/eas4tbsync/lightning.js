// The calendar objects that the add-on's event and task codecs read and write: date-times, durations,
// alarms, attendees, recurrence and the items themselves. The harness keeps every time in UTC.
"use strict";

const UTC = { tzid: "UTC", isUTC: true, isFloating: false };
const FLOATING = { tzid: "floating", isUTC: false, isFloating: true };

class Duration {
  constructor(seconds = 0) { this.inSeconds = seconds; }
  get icalString() { return `${this.inSeconds < 0 ? "-" : ""}PT${Math.abs(this.inSeconds)}S`; }
}

class DateTime {
  constructor(milliseconds = 0, timezone = UTC, isDate = false) {
    this.milliseconds = milliseconds;
    this.timezone = timezone;
    this._isDate = isDate;
  }
  static parse(text) {
    const found = /^(\d{4})(\d{2})(\d{2})(?:T(\d{2})(\d{2})(\d{2})(Z?))?$/.exec(text);
    if (!found) throw new Error(`not a date-time: ${text}`);
    const [, year, month, day, hour = "0", minute = "0", second = "0", zulu] = found;
    const milliseconds = Date.UTC(+year, month - 1, +day, +hour, +minute, +second);
    return new DateTime(milliseconds, zulu ? UTC : FLOATING, !found[4]);
  }
  get date() { return new Date(this.milliseconds); }
  get year() { return this.date.getUTCFullYear(); }
  get month() { return this.date.getUTCMonth(); }
  get day() { return this.date.getUTCDate(); }
  get hour() { return this.date.getUTCHours(); }
  get minute() { return this.date.getUTCMinutes(); }
  get second() { return this.date.getUTCSeconds(); }
  get weekday() { return this.date.getUTCDay(); }
  get nativeTime() { return this.milliseconds * 1000; }
  get isDate() { return this._isDate; }
  set isDate(value) {
    this._isDate = Boolean(value);
    if (this._isDate) this.milliseconds -= this.milliseconds % 86400000;
  }
  clone() { return new DateTime(this.milliseconds, this.timezone, this._isDate); }
  getInTimezone(timezone) { return new DateTime(this.milliseconds, timezone, this._isDate); }
  compare(other) { return Math.sign(this.milliseconds - other.milliseconds); }
  subtractDate(other) { return new Duration((this.milliseconds - other.milliseconds) / 1000); }
  get icalString() {
    const text = this.date.toISOString().replace(/[-:]/g, "").slice(0, 15);
    if (this._isDate) return text.slice(0, 8);
    return this.timezone.isUTC ? `${text}Z` : text;
  }
  toString() { return this.icalString; }
}

class Alarm {
  constructor() {
    this.related = 1;
    this.offset = null;
    this.alarmDate = null;
    this.action = "DISPLAY";
  }
  clone() { return Object.assign(new Alarm(), this); }
}

class Attendee {
  clone() { return Object.assign(new Attendee(), this); }
}

class RecurrenceRule {
  constructor() {
    this.type = null;
    this.interval = 1;
    this.count = 0;
    this.untilDate = null;
    this.components = {};
    this.isNegative = false;
  }
  get isByCount() { return this.count > 0; }
  setComponent(name, values) { this.components[name] = values.map(Number); }
  getComponent(name) { return [...(this.components[name] || [])]; }
  get icalString() { return `RRULE:FREQ=${this.type};INTERVAL=${this.interval}`; }
}

class RecurrenceInfo {
  constructor() {
    this.rules = [];
    this.exceptions = new Map();
  }
  insertRecurrenceItemAt(rule, index) { this.rules.splice(index, 0, rule); }
  getRecurrenceItems() { return [...this.rules]; }
  removeOccurrenceAt(date) { this.rules.push({ date, isNegative: true, icalString: `EXDATE:${date.icalString}` }); }
  getOccurrenceFor(date) {
    const occurrence = this.item.clone();
    occurrence.recurrenceInfo = null;
    occurrence.recurrenceId = date;
    return occurrence;
  }
  modifyException(item) { this.exceptions.set(item.recurrenceId.icalString, item); }
  getExceptionIds() { return [...this.exceptions.values()].map((item) => item.recurrenceId); }
  getExceptionFor(date) { return this.exceptions.get(date.icalString); }
}

class Item {
  constructor(isTodo) {
    this.isTodo = isTodo;
    this.id = null;
    this.title = "";
    this.properties = new Map();
    this.categories = [];
    this.alarms = [];
    this.attendees = [];
    this.organizer = null;
    this.recurrenceInfo = null;
    this.stampTime = null;
  }
  setProperty(name, value) { this.properties.set(name.toUpperCase(), value); }
  getProperty(name) { return this.properties.get(name.toUpperCase()) ?? null; }
  hasProperty(name) { return this.properties.has(name.toUpperCase()); }
  deleteProperty(name) { this.properties.delete(name.toUpperCase()); }
  setCategories(categories) { this.categories = [...categories]; }
  getCategories() { return [...this.categories]; }
  clearAlarms() { this.alarms = []; }
  addAlarm(alarm) { this.alarms.push(alarm); }
  getAlarms() { return [...this.alarms]; }
  removeAllAttendees() { this.attendees = []; }
  addAttendee(attendee) { this.attendees.push(attendee); }
  getAttendees() { return [...this.attendees]; }
  clone() {
    const copy = Object.assign(Object.create(Object.getPrototypeOf(this)), this);
    copy.properties = new Map(this.properties);
    copy.categories = [...this.categories];
    copy.alarms = this.alarms.map((alarm) => alarm.clone());
    copy.attendees = this.attendees.map((attendee) => attendee.clone());
    for (const name of ["startDate", "endDate", "entryDate", "dueDate", "completedDate"]) {
      if (this[name]) copy[name] = this[name].clone();
    }
    if (this.recurrenceInfo) {
      copy.recurrenceInfo = Object.assign(new RecurrenceInfo(), this.recurrenceInfo, { item: copy });
      copy.recurrenceInfo.rules = [...this.recurrenceInfo.rules];
      copy.recurrenceInfo.exceptions = new Map(this.recurrenceInfo.exceptions);
    }
    return copy;
  }
  get icalString() { return `${this.isTodo ? "VTODO" : "VEVENT"} ${this.id} ${this.title}`; }
}

class CalEvent extends Item {
  constructor() { super(false); }
}

class CalTodo extends Item {
  constructor() {
    super(true);
    this.isCompleted = false;
    this.completedDate = null;
  }
}

// The wrapper that the sync framework puts around an item of a calendar.
class TbItem {
  constructor(target, nativeItem) {
    this.target = target;
    this.nativeItem = nativeItem;
  }
  get primaryKey() { return this.nativeItem.id; }
  set primaryKey(value) { this.nativeItem.id = value; }
  get isTodo() { return this.nativeItem.isTodo; }
  get changelogStatus() { return this.target.changelogStatus(this.primaryKey); }
  set changelogStatus(value) { this.target.setChangelogStatus(this.primaryKey, value); }
  clone() { return new TbItem(this.target, this.nativeItem.clone()); }
  toString() { return this.nativeItem.icalString; }
}

const cal = {
  createDateTime: (text) => (text ? DateTime.parse(text) : new DateTime(Date.now())),
  createDuration: () => new Duration(),
  createRecurrenceRule: () => new RecurrenceRule(),
  dtz: {
    UTC,
    floating: FLOATING,
    defaultTimezone: UTC,
    jsDateToDateTime: (date) => new DateTime(date.getTime()),
  },
  timezoneService: { timezoneIds: ["UTC"], getTimezone: () => UTC },
  email: {
    prependMailTo: (address) => `mailto:${address}`,
    removeMailTo: (address) => String(address).replace(/^mailto:/i, ""),
  },
  alarms: {
    calculateAlarmDate(item, alarm) {
      return new DateTime(item.startDate.milliseconds + alarm.offset.inSeconds * 1000);
    },
  },
  itip: {},
};

module.exports = { Alarm, Attendee, CalEvent, CalTodo, DateTime, RecurrenceInfo, TbItem, cal };
