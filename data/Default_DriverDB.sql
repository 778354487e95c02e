-- Template driver ID-card database.
PRAGMA encoding = 'UTF-8';
BEGIN;
CREATE TABLE card_reader (id_number TEXT, hid_num INTEGER, pin INTEGER, field_1 TEXT, field_2 TEXT, field_3 TEXT);
COMMIT;
