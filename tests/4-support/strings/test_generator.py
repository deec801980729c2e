"""Checks of the accessor generator: merging data files, placeholder rules and the generated text."""
import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = os.environ.get('MAVREL_STRINGS_GENERATOR') or os.path.join(
    os.path.dirname(__file__), '..', '..', '..', 'tools', 'generators', 'generate_localized.py')


class GeneratorTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.out = os.path.join(self.dir.name, 'out')

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, body):
        path = os.path.join(self.dir.name, name)
        with open(path, 'w', encoding='utf-8') as f:
            f.write('key\tdefault\n' + body)
        return path

    def run_gen(self, *files, settings=()):
        args = [sys.executable, GENERATOR, '--out', self.out]
        for s in settings:
            args += ['--setting', s]
        return subprocess.run(args + list(files), capture_output=True, text=True)

    def header(self):
        with open(os.path.join(self.out, 'include', 'mavrel', 'strings', 'Localized.h'), encoding='utf-8') as f:
            return f.read()

    def keys_source(self):
        with open(os.path.join(self.out, 'CatalogueKeys.cpp'), encoding='utf-8') as f:
            return f.read()

    def test_signatures_follow_placeholders(self):
        main = self.write('Localizable.tsv',
                          'used_out_of\t%1$@ used out of %2$@\n'
                          'panel_option_range_list\tList #%2$d to #%1$d\n'
                          'clean_group_copies\t%@ (%d copies)\n'
                          'gpu_fanSpeedPercent\tFan Speed (%%)\n'
                          'bench_ratio\t%.1f%% of %g\n')
        r = self.run_gen(main)
        self.assertEqual(r.returncode, 0, r.stderr)
        h = self.header()
        self.assertIn('static QString usedOutOf(const QString& arg1, const QString& arg2);', h)
        self.assertIn('static QString panelOptionRangeList(qint64 arg1, qint64 arg2);', h)
        self.assertIn('static QString cleanGroupCopies(const QString& arg1, qint64 arg2);', h)
        self.assertIn('static QString gpuFanSpeedPercent();', h)
        self.assertIn('static QString benchRatio(double arg1, double arg2);', h)

    def test_escapes_and_non_ascii_survive(self):
        main = self.write('Localizable.tsv', 'general_loading\tLoading\u2026\n'
                                             'trim_status\tA\\nB\\tC\\\\D "q"\n')
        r = self.run_gen(main)
        self.assertEqual(r.returncode, 0, r.stderr)
        src = self.keys_source()
        self.assertIn('u"Loading\\u2026"', src)
        self.assertIn('u"A\\nB\\tC\\\\D \\"q\\""', src)

    def test_extra_file_merges_identical_and_rejects_conflicting_default(self):
        main = self.write('Localizable.tsv', 'general_unknown\tUnknown\n')
        same = self.write('extra-cooling.tsv', 'general_unknown\tUnknown\ncooling_extra_key\tExtra\n')
        r = self.run_gen(main, same)
        self.assertEqual(r.returncode, 0, r.stderr)
        src = self.keys_source()
        self.assertEqual(src.count('u"general_unknown"'), 1)
        self.assertIn('u"cooling_extra_key", u"coolingExtraKey", u"Extra", "", u"extra-cooling.tsv"', src)

        other = self.write('extra-disk.tsv', 'general_unknown\tNot known\n')
        r = self.run_gen(main, other)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn('general_unknown', r.stderr)
        self.assertIn('extra-disk.tsv:2', r.stderr)
        self.assertIn('Localizable.tsv:2', r.stderr)

    def test_rejects_bad_data(self):
        cases = {
            'lone percent': 'general_x\t50% done\n',
            'unsupported conversion': 'general_x\t%s\n',
            'position gap': 'general_x\t%1$@ %3$@\n',
            'kind conflict': 'general_x\t%1$@ %1$d\n',
            'bad key': 'General-X\tText\n',
            'empty default': 'general_x\t\n',
            'three columns': 'general_x\tA\tB\n',
            'unknown escape': 'general_x\tA\\qB\n',
            'accessor clash': 'general_a_b\tA\ngeneral_aB\tB\n',
            'keyword accessor': 'delete\tDelete\n',
            'unknown setting': 'general_x\tSee {{nowhere}}\n',
        }
        for why, body in cases.items():
            with self.subTest(why):
                r = self.run_gen(self.write('Localizable.tsv', body))
                self.assertNotEqual(r.returncode, 0, why)
                self.assertIn('string catalogue', r.stderr)

        bad_header = os.path.join(self.dir.name, 'bad.tsv')
        with open(bad_header, 'w', encoding='utf-8') as f:
            f.write('name\tvalue\ngeneral_x\tX\n')
        r = self.run_gen(bad_header)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn('key<TAB>default', r.stderr)

    def test_settings_fill_defaults(self):
        main = self.write('Localizable.tsv', 'helper_error\tError: %@. Please report this at {{support_forum_url}}.\n')
        r = self.run_gen(main, settings=['support_forum_url=https://forum.test/'])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn('Please report this at https://forum.test/.', self.keys_source())

    def test_keys_sorted_without_regard_to_case_and_unchanged_output_not_rewritten(self):
        main = self.write('Localizable.tsv', 'gpu_zeta\tZ\ngpu_Alpha\tA\ngpu_beta\tB\n')
        self.assertEqual(self.run_gen(main).returncode, 0)
        src = self.keys_source()
        self.assertLess(src.index('u"gpu_Alpha"'), src.index('u"gpu_beta"'))
        self.assertLess(src.index('u"gpu_beta"'), src.index('u"gpu_zeta"'))
        path = os.path.join(self.out, 'Localized.cpp')
        os.utime(path, (1000000000, 1000000000))
        self.assertEqual(self.run_gen(main).returncode, 0)
        self.assertEqual(os.stat(path).st_mtime, 1000000000)


if __name__ == '__main__':
    unittest.main()
