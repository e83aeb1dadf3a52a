/* Rows every database carries from the start: the four tarification list forms, the three
   fixed categories and the kinds of compensating and stimulating payments. Generators are
   moved past the keys given here, so rows added by the windows follow them. */

INSERT INTO VIRMENALIST (RATL_ID, RATL_DEF) VALUES (1, 'Форма №1. Руководители учреждения и структурных подразделений');
INSERT INTO VIRMENALIST (RATL_ID, RATL_DEF) VALUES (2, 'Форма №2. Специалисты и служащие');
INSERT INTO VIRMENALIST (RATL_ID, RATL_DEF) VALUES (3, 'Форма №3. Медицинский и фармацевтический персонал');
INSERT INTO VIRMENALIST (RATL_ID, RATL_DEF) VALUES (4, 'Форма №4. Рабочие');

INSERT INTO CATEGORY (CAT_ID, CAT_DEF, CAT_DEF_FULL) VALUES (1, 'Высшая', 'Высшая квалификационная категория');
INSERT INTO CATEGORY (CAT_ID, CAT_DEF, CAT_DEF_FULL) VALUES (2, 'Первая', 'Первая квалификационная категория');
INSERT INTO CATEGORY (CAT_ID, CAT_DEF, CAT_DEF_FULL) VALUES (3, 'Вторая', 'Вторая квалификационная категория');
SET GENERATOR GEN_CATEGORY TO 3;

/* STIM_FLAG 1 compensating, 2 stimulating; STIM_PRORATE 1 scales a sum by the share of the rate.
   The codes 110-140, 210, 240 and 250 are the ones the allowance import looks for. */
INSERT INTO STIMULATE (STIM_ID, STIM_COD, STIM_NAME, STIM_FLAG, STIM_PRORATE) VALUES (1, 110, 'За работу с вредными и (или) опасными условиями труда', 1, 1);
INSERT INTO STIMULATE (STIM_ID, STIM_COD, STIM_NAME, STIM_FLAG, STIM_PRORATE) VALUES (2, 120, 'За работу в особо вредных условиях труда', 1, 1);
INSERT INTO STIMULATE (STIM_ID, STIM_COD, STIM_NAME, STIM_FLAG, STIM_PRORATE) VALUES (3, 130, 'За работу в ночное время', 1, 0);
INSERT INTO STIMULATE (STIM_ID, STIM_COD, STIM_NAME, STIM_FLAG, STIM_PRORATE) VALUES (4, 140, 'Иные выплаты компенсационного характера', 1, 0);
INSERT INTO STIMULATE (STIM_ID, STIM_COD, STIM_NAME, STIM_FLAG, STIM_PRORATE) VALUES (5, 150, 'За расширение зоны обслуживания', 1, 1);
INSERT INTO STIMULATE (STIM_ID, STIM_COD, STIM_NAME, STIM_FLAG, STIM_PRORATE) VALUES (6, 210, 'За интенсивность и высокие результаты работы', 2, 1);
INSERT INTO STIMULATE (STIM_ID, STIM_COD, STIM_NAME, STIM_FLAG, STIM_PRORATE) VALUES (7, 220, 'За качество выполняемых работ', 2, 1);
INSERT INTO STIMULATE (STIM_ID, STIM_COD, STIM_NAME, STIM_FLAG, STIM_PRORATE) VALUES (8, 230, 'За квалификационную категорию', 2, 0);
INSERT INTO STIMULATE (STIM_ID, STIM_COD, STIM_NAME, STIM_FLAG, STIM_PRORATE) VALUES (9, 240, 'За учёную степень', 2, 0);
INSERT INTO STIMULATE (STIM_ID, STIM_COD, STIM_NAME, STIM_FLAG, STIM_PRORATE) VALUES (10, 250, 'За почётное звание', 2, 0);
INSERT INTO STIMULATE (STIM_ID, STIM_COD, STIM_NAME, STIM_FLAG, STIM_PRORATE) VALUES (11, 260, 'Молодым специалистам', 2, 1);
SET GENERATOR GEN_STIMULATE TO 11;

COMMIT;
